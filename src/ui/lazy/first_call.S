# The first call of a stub made by make_stubs.sh comes here with the stub's number pushed:
# the arguments (in registers, the vector ones and the count of them a variadic call
# passes in %al too) are kept while zorvane_lazy_bind loads the stub's library, then the
# call goes on to the function as if it had been called directly.
	.section .note.GNU-stack,"",@progbits
	.text
	.p2align 4
	.globl zorvane_lazy_first_call
	.hidden zorvane_lazy_first_call
	.type zorvane_lazy_first_call, @function
zorvane_lazy_first_call:
	.cfi_startproc
	.cfi_adjust_cfa_offset 8
	pushq %rdi
	pushq %rsi
	pushq %rdx
	pushq %rcx
	pushq %r8
	pushq %r9
	pushq %rax
	subq $136, %rsp
	.cfi_adjust_cfa_offset 192
	movdqu %xmm0, 0(%rsp)
	movdqu %xmm1, 16(%rsp)
	movdqu %xmm2, 32(%rsp)
	movdqu %xmm3, 48(%rsp)
	movdqu %xmm4, 64(%rsp)
	movdqu %xmm5, 80(%rsp)
	movdqu %xmm6, 96(%rsp)
	movdqu %xmm7, 112(%rsp)
	movq 192(%rsp), %rdi
	call zorvane_lazy_bind
	movq %rax, %r11
	movdqu 0(%rsp), %xmm0
	movdqu 16(%rsp), %xmm1
	movdqu 32(%rsp), %xmm2
	movdqu 48(%rsp), %xmm3
	movdqu 64(%rsp), %xmm4
	movdqu 80(%rsp), %xmm5
	movdqu 96(%rsp), %xmm6
	movdqu 112(%rsp), %xmm7
	addq $136, %rsp
	popq %rax
	popq %r9
	popq %r8
	popq %rcx
	popq %rdx
	popq %rsi
	popq %rdi
	addq $8, %rsp
	.cfi_adjust_cfa_offset -200
	jmp *%r11
	.cfi_endproc
	.size zorvane_lazy_first_call, .-zorvane_lazy_first_call
